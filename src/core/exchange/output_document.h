#pragma once

#include "core/db/database.h"
#include "core/exchange/output_reader.h"
#include "core/form/codes.h"

#include <cstddef>
#include <string>

namespace kmt3::exchange {

// The two files the program hands its figures on in.
enum class OutputKind {
    Federal,  // createOutputXml: the final file for the federal body, from a head institution's database
    Head,     // createOutputXmlForFil: a branch's file for its head institution
};

struct DocumentOptions {
    OutputKind kind = OutputKind::Federal;
    // Federal file: the PARENT_ID of the institution selected in the main
    // window (the head, whose OKPO names the file).
    int headInstitutionId = 0;
    // Federal file: `HeadWithoutData` of the gate that ran just before; the
    // head's details then open the list of institutions.
    bool headWithoutData = false;
    // When the document is made, "YYYY-MM-DD HH:MM:SS" local; empty: now.
    std::string now;
    int formId = form::kFormId;
    // The largest document written; 0: what its reader takes (the federal
    // file kMaxDocumentBytes, the head's file kMaxBranchDocumentBytes). A
    // document that would be larger is refused with a message.
    std::size_t maxBytes = 0;
};

// The base name of the archive and of its entry, also the document's
// `ReportName`: "dbkmt3f" for the head institution; for the federal body the
// head's OKPO, the form's OKUD, the date as YYYYMMDD and the form's year,
// joined by "_". Throws a Failure when the OKPO holds characters a file
// name cannot.
std::string outputBaseName(const db::Database& db, const DocumentOptions& options);

struct OutputDocument {
    std::string baseName;
    std::string bytes;  // the XML document in windows-1251, CR LF line ends
};

// The output document: `Service`, `Institutions` (every institution with a
// row of values, the federal file with each one's `Hash`), `List_Filials`
// (federal only) and `Data` with every section of the form for each of them.
OutputDocument buildOutputDocument(const db::Database& db, const DocumentOptions& options);

}  // namespace kmt3::exchange
