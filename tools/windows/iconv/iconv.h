/* iconv for Windows over the system's code pages: UTF-8, UTF-16, UTF-32 and
 * the single-byte code pages (windows-1251, cp866, koi8-r, iso-8859-5, ...), the conversions
 * libxml2 asks of it. Built by scripts/windows-deps, Windows only. */
#ifndef KMT3_WINDOWS_ICONV_H
#define KMT3_WINDOWS_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef KMT3_ICONV_BUILD
#define KMT3_ICONV_API __declspec(dllexport)
#else
#define KMT3_ICONV_API __declspec(dllimport)
#endif

typedef void* iconv_t;

KMT3_ICONV_API iconv_t iconv_open(const char* tocode, const char* fromcode);
KMT3_ICONV_API size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);
KMT3_ICONV_API int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
