/* iconv over the Windows code pages.
 *
 * A conversion goes through Unicode code points: the source is UTF-8,
 * UTF-16 or UTF-32 (either byte order) or a single-byte code page, whose 256 characters Windows itself gives (a byte
 * the code page leaves undefined is an invalid sequence), and so is the
 * target. Only exact mappings are used, never Windows' "best fit", so a
 * character the target lacks is EILSEQ with the input left on it, as
 * libxml2 expects (it then writes a character reference). */
#define KMT3_ICONV_BUILD
#include "iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The Unicode forms by the numbers Windows gives them. */
enum { kUtf8 = 65001, kUtf16Le = 1200, kUtf16Be = 1201, kUtf32Le = 12000, kUtf32Be = 12001, kNone = 0xFFFF };

/* Returns true for the five Unicode forms, which need no byte tables. */
static int is_unicode(unsigned cp) {
    return cp == kUtf8 || cp == kUtf16Le || cp == kUtf16Be || cp == kUtf32Le || cp == kUtf32Be;
}

/* Holds one direction of a conversion. For a single-byte code page, to_unicode maps each byte, and
   from_unicode with has_byte covers the 65536 BMP code points. has_byte is needed because 0 is a
   valid byte in from_unicode. Unicode sides leave both pointers NULL. */
typedef struct {
    unsigned cp;
    uint16_t to_unicode[256];   /* byte -> UTF-16 unit, kNone if undefined */
    uint8_t* from_unicode;      /* BMP code point -> byte */
    uint8_t* has_byte;          /* whether from_unicode holds one */
} Side;

typedef struct {
    Side from;
    Side to;
} Converter;

/* Compares ASCII letters without regard to case; both strings must end together to be equal. */
static int eq_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
        if (x != y) return 0;
    }
    return *a == *b;
}

/* Tests a prefix without regard to case, through a 32-byte copy, so a prefix of 32 or more
   characters never matches. On a match, rest points past the prefix; for example, windows-1251
   against WINDOWS- leaves 1251. */
static int starts_nocase(const char* s, const char* prefix, const char** rest) {
    size_t n = strlen(prefix);
    char buf[32];
    if (strlen(s) < n || n >= sizeof buf) return 0;
    memcpy(buf, s, n);
    buf[n] = 0;
    if (!eq_nocase(buf, prefix)) return 0;
    *rest = s + n;
    return 1;
}

/* Accepts decimal digits only. An empty string or any other character gives 0, as does a value
   over 100000 before another digit, which keeps v from overflowing; 12345678 gives 0. */
static unsigned number(const char* s) {
    unsigned v = 0;
    if (!*s) return 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9' || v > 100000) return 0;
        v = v * 10 + (unsigned)(*s - '0');
    }
    return v;
}

/* The code page a name means, 0 if none we convert. */
static unsigned code_page(const char* name) {
    const char* rest;
    unsigned cp = 0;
    if (eq_nocase(name, "UTF-8") || eq_nocase(name, "UTF8")) return kUtf8;
    if (eq_nocase(name, "UTF-16LE")) return kUtf16Le;
    if (eq_nocase(name, "UTF-16BE")) return kUtf16Be;
    if (eq_nocase(name, "UTF-32LE") || eq_nocase(name, "UCS-4LE")) return kUtf32Le;
    if (eq_nocase(name, "UTF-32BE") || eq_nocase(name, "UCS-4BE") || eq_nocase(name, "UCS-4")) return kUtf32Be;
    /* CP- is tried before CP, because CP would leave a rest of -1251, which number rejects.
       ISO-8859-5 becomes 28590 + 5 = 28595, and a bare ISO-8859- gives 0. */
    if (eq_nocase(name, "KOI8-R")) cp = 20866;
    else if (eq_nocase(name, "KOI8-U")) cp = 21866;
    else if (eq_nocase(name, "IBM866")) cp = 866;
    else if (starts_nocase(name, "WINDOWS-", &rest)) cp = number(rest);
    else if (starts_nocase(name, "CP-", &rest)) cp = number(rest);
    else if (starts_nocase(name, "CP", &rest)) cp = number(rest);
    else if (starts_nocase(name, "ISO-8859-", &rest)) cp = number(rest) ? 28590 + number(rest) : 0;
    else if (starts_nocase(name, "ISO8859-", &rest)) cp = number(rest) ? 28590 + number(rest) : 0;
    /* A number that names a Unicode form, such as CP65001, is returned without the check below. */
    if (cp == 0 || is_unicode(cp)) return cp;
    CPINFO info;
    /* Only code pages Windows knows, and whose characters are one byte each, are accepted; a
       multi-byte page gives 0. */
    if (!GetCPInfo(cp, &info) || info.MaxCharSize != 1) return 0;
    return cp;
}

static int side_init(Side* side, unsigned cp) {
    side->cp = cp;
    side->from_unicode = NULL;
    side->has_byte = NULL;
    if (is_unicode(cp)) return 1;
    /* On a failed allocation, 0 is returned and whatever was allocated is left for side_free. */
    side->from_unicode = calloc(0x10000, 1);
    side->has_byte = calloc(0x10000, 1);
    if (!side->from_unicode || !side->has_byte) return 0;
    for (int b = 0; b < 256; ++b) {
        char byte = (char)b;
        wchar_t wc;
        side->to_unicode[b] = kNone;
        /* A byte counts only if Windows decodes it alone without error and not to U+FFFD. kNone
           marks the rest, which decode reports as invalid. */
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) == 1 && wc != 0xFFFD) {
            side->to_unicode[b] = (uint16_t)wc;
        }
    }
    /* Only characters that go back to the same byte are taken. */
    for (int b = 0; b < 256; ++b) {
        uint16_t u = side->to_unicode[b];
        /* The round trip requires back == b, so at most one byte per character can pass; has_byte
           only spares repeat calls. */
        if (u == kNone || side->has_byte[u]) continue;
        wchar_t wc = (wchar_t)u;
        char back;
        BOOL lossy = FALSE;
        /* WC_NO_BEST_FIT_CHARS and the lossy flag refuse approximate mappings. */
        if (WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &wc, 1, &back, 1, NULL, &lossy) == 1 && !lossy &&
            (unsigned char)back == b) {
            side->from_unicode[u] = (uint8_t)b;
            side->has_byte[u] = 1;
        }
    }
    return 1;
}

static void side_free(Side* side) {
    free(side->from_unicode);
    free(side->has_byte);
}

/* Takes the target first, then the source. An unknown or null name gives EINVAL, and allocation
   failure gives ENOMEM. Both sides are freed on failure; an uninitialised side still has the NULL
   pointers calloc gave it, and free(NULL) does nothing. */
iconv_t iconv_open(const char* tocode, const char* fromcode) {
    unsigned to = tocode ? code_page(tocode) : 0;
    unsigned from = fromcode ? code_page(fromcode) : 0;
    if (!to || !from) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    Converter* c = calloc(1, sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    if (!side_init(&c->from, from) || !side_init(&c->to, to)) {
        side_free(&c->from);
        side_free(&c->to);
        free(c);
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    return c;
}

/* A handle of -1 or null gives EBADF. */
int iconv_close(iconv_t cd) {
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return -1;
    }
    Converter* c = cd;
    side_free(&c->from);
    side_free(&c->to);
    free(c);
    return 0;
}

/* One character from the input: its length, 0 when incomplete, -1 invalid. */
static int decode(const Side* side, const unsigned char* in, size_t left, uint32_t* cp) {
    /* In UTF-16, a lone low surrogate is invalid, and a high one needs four bytes and a low
       partner. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. */
    if (side->cp == kUtf16Le || side->cp == kUtf16Be) {
        const int be = side->cp == kUtf16Be;
        if (left < 2) return 0;
        uint32_t u = be ? (uint32_t)(in[0] << 8 | in[1]) : (uint32_t)(in[1] << 8 | in[0]);
        if (u >= 0xDC00 && u <= 0xDFFF) return -1;
        if (u < 0xD800 || u > 0xDBFF) { *cp = u; return 2; }
        if (left < 4) return 0;
        uint32_t low = be ? (uint32_t)(in[2] << 8 | in[3]) : (uint32_t)(in[3] << 8 | in[2]);
        if (low < 0xDC00 || low > 0xDFFF) return -1;
        *cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    }
    if (side->cp == kUtf32Le || side->cp == kUtf32Be) {
        if (left < 4) return 0;
        uint32_t v = side->cp == kUtf32Be ? ((uint32_t)in[0] << 24 | (uint32_t)in[1] << 16 | (uint32_t)in[2] << 8 | in[3])
                                          : ((uint32_t)in[3] << 24 | (uint32_t)in[2] << 16 | (uint32_t)in[1] << 8 | in[0]);
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
        *cp = v;
        return 4;
    }
    if (side->cp != kUtf8) {
        /* The caller's loop guarantees at least one byte here. */
        if (side->to_unicode[in[0]] == kNone) return -1;
        *cp = side->to_unicode[in[0]];
        return 1;
    }
    unsigned char b = in[0];
    int len;
    uint32_t v, min;
    if (b < 0x80) { *cp = b; return 1; }
    /* Lead bytes C0, C1 and F5 to FF are refused outright, since they could only start overlong or
       out-of-range forms. */
    if (b >= 0xC2 && b <= 0xDF) { len = 2; v = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; v = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; v = b & 0x07; min = 0x10000; }
    else return -1;
    for (int i = 1; i < len; ++i) {
        /* Input that ends inside the character gives 0 only if the bytes seen so far are valid
           continuations. */
        if ((size_t)i >= left) return 0;
        if ((in[i] & 0xC0) != 0x80) return -1;
        v = (v << 6) | (in[i] & 0x3F);
    }
    /* min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. */
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
    *cp = v;
    return len;
}

/* One character to the output: its length, 0 when it does not fit, -1 when
 * the target lacks it. */
static void put16(unsigned char* out, uint32_t u, int be) {
    out[be ? 0 : 1] = (unsigned char)(u >> 8);
    out[be ? 1 : 0] = (unsigned char)(u & 0xFF);
}

static int encode(const Side* side, uint32_t cp, unsigned char* out, size_t left) {
    if (side->cp == kUtf16Le || side->cp == kUtf16Be) {
        const int be = side->cp == kUtf16Be;
        /* Above the BMP a surrogate pair is written: 0x1F600 gives D83D, then DE00. */
        if (cp < 0x10000) {
            if (left < 2) return 0;
            put16(out, cp, be);
            return 2;
        }
        if (left < 4) return 0;
        put16(out, 0xD800 + ((cp - 0x10000) >> 10), be);
        put16(out + 2, 0xDC00 + ((cp - 0x10000) & 0x3FF), be);
        return 4;
    }
    if (side->cp == kUtf32Le || side->cp == kUtf32Be) {
        if (left < 4) return 0;
        for (int i = 0; i < 4; ++i) {
            const int shift = side->cp == kUtf32Be ? 24 - 8 * i : 8 * i;
            out[i] = (unsigned char)((cp >> shift) & 0xFF);
        }
        return 4;
    }
    if (side->cp != kUtf8) {
        /* A missing character is reported before the space check, so it is EILSEQ even when the
           output is full. The cp > 0xFFFF test keeps the index inside the 65536-entry tables. */
        if (cp > 0xFFFF || !side->has_byte[cp]) return -1;
        if (left < 1) return 0;
        out[0] = side->from_unicode[cp];
        return 1;
    }
    int len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (left < (size_t)len) return 0;
    switch (len) {
    case 1: out[0] = (unsigned char)cp; break;
    case 2: out[0] = (unsigned char)(0xC0 | (cp >> 6)); out[1] = (unsigned char)(0x80 | (cp & 0x3F)); break;
    case 3:
        out[0] = (unsigned char)(0xE0 | (cp >> 12));
        out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (cp & 0x3F));
        break;
    default:
        out[0] = (unsigned char)(0xF0 | (cp >> 18));
        out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        out[3] = (unsigned char)(0x80 | (cp & 0x3F));
    }
    return len;
}

/* Converts one character at a time and moves the four counters only after a whole character is
   written. On any error the input points at the failing character, and earlier output stays.
   EINVAL means the input ends mid-character, E2BIG means the output is full, and EILSEQ means an
   invalid or unmappable character. Success returns 0 because no inexact conversions are made. */
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    const Converter* c = cd;
    /* No shift state: a reset or a flush writes nothing. */
    if (!inbuf || !*inbuf) return 0;
    while (*inbytesleft > 0) {
        uint32_t cp = 0;
        int n = decode(&c->from, (const unsigned char*)*inbuf, *inbytesleft, &cp);
        if (n == 0) { errno = EINVAL; return (size_t)-1; }
        if (n < 0) { errno = EILSEQ; return (size_t)-1; }
        int m = encode(&c->to, cp, (unsigned char*)*outbuf, *outbytesleft);
        if (m == 0) { errno = E2BIG; return (size_t)-1; }
        if (m < 0) { errno = EILSEQ; return (size_t)-1; }
        *inbuf += n;
        *inbytesleft -= (size_t)n;
        *outbuf += m;
        *outbytesleft -= (size_t)m;
    }
    return 0;
}
