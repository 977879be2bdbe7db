#include "reports/report_template.h"

#include <QFile>
#include <QXmlStreamReader>

namespace kmt3::reports {

namespace {

Align parseAlign(QStringView text) {
    if (text == u"center") return Align::Center;
    if (text == u"right") return Align::Right;
    return Align::Left;
}

double number(const QXmlStreamAttributes& a, const char* name, double fallback) {
    const auto v = a.value(QLatin1String(name));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

bool flag(const QXmlStreamAttributes& a, const char* name, bool fallback) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return fallback;
    return v == u"true" || v == u"1" || v == u"yes";
}

// Reads <line> children until the end of the current element.
std::vector<TemplateLine> readLines(QXmlStreamReader& xml) {
    std::vector<TemplateLine> lines;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"line") {
            xml.skipCurrentElement();
            continue;
        }
        TemplateLine l;
        const auto a = xml.attributes();
        l.heightMm = number(a, "height", 5);
        l.align = parseAlign(a.value(QLatin1String("align")));
        l.bold = flag(a, "bold", false);
        l.fontSize = number(a, "font-size", 0);
        l.ifField = a.value(QLatin1String("if")).toString();
        l.unlessField = a.value(QLatin1String("unless")).toString();
        l.text = xml.readElementText();
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

std::optional<ReportTemplate> parseTemplate(const QByteArray& data, QString* error) {
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != u"report") {
        if (error != nullptr)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("нет элемента report");
        return std::nullopt;
    }
    ReportTemplate t;
    const auto a = xml.attributes();
    t.title = a.value(QLatin1String("title")).toString();
    t.landscape = a.value(QLatin1String("orientation")) == u"landscape";
    t.marginMm = number(a, "margin", 10);
    if (a.hasAttribute(QLatin1String("font-family"))) t.fontFamily = a.value(QLatin1String("font-family")).toString();
    t.fontSize = number(a, "font-size", 8);
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == u"page-header") {
            t.pageHeader = readLines(xml);
        } else if (name == u"page-footer") {
            t.pageFooter = readLines(xml);
        } else if (name == u"title") {
            t.reportTitle = readLines(xml);
        } else if (name == u"summary") {
            t.summary = readLines(xml);
        } else if (name == u"group") {
            TemplateGroup g;
            g.field = xml.attributes().value(QLatin1String("field")).toString();
            while (xml.readNextStartElement()) {
                if (xml.name() == u"header")
                    g.header = readLines(xml);
                else
                    xml.skipCurrentElement();
            }
            t.groups.push_back(g);
        } else if (name == u"columns") {
            const auto ca = xml.attributes();
            t.columnsHeaderHeightMm = number(ca, "header-height", 8);
            t.columnsFrame = flag(ca, "frame", true);
            t.columnsFontSize = number(ca, "font-size", 0);
            while (xml.readNextStartElement()) {
                if (xml.name() != u"column") {
                    xml.skipCurrentElement();
                    continue;
                }
                TemplateColumn c;
                const auto col = xml.attributes();
                c.widthMm = number(col, "width", 20);
                c.title = col.value(QLatin1String("title")).toString();
                c.align = parseAlign(col.value(QLatin1String("align")));
                c.text = xml.readElementText();
                t.columns.push_back(c);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        if (error != nullptr) *error = xml.errorString();
        return std::nullopt;
    }
    return t;
}

std::optional<ReportTemplate> loadTemplate(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) *error = QStringLiteral("Не удалось открыть шаблон %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    auto t = parseTemplate(file.readAll(), error);
    if (!t && error != nullptr) *error = QStringLiteral("Шаблон %1 не читается: %2").arg(path, *error);
    return t;
}

}  // namespace kmt3::reports
