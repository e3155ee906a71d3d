/*
 * tessaly.h - the C interface of Tessaly's automation components.
 *
 * A host written in any language that can call C (C, C++, Python ctypes, ...)
 * creates a component's object by its programmatic identifier, sets its
 * properties, calls its members by name and releases it. Link with
 * libtessaly_automation; the components themselves are found through the
 * per-user class registry (the file named by the environment variable
 * TESSALY_REGISTRY, or ~/.local/share/tessaly/registry.json) into which
 * tessaly_register_library() records them.
 *
 * THREADS: an object, and every call on it, belongs to the thread that
 * created it. The components keep their session state per thread and run
 * their windows on that thread. A call on an object from any other thread,
 * tessaly_release() included, is refused with TESSALY_E_WRONG_THREAD and does
 * nothing.
 *
 * ERRORS: every function returns 0 on success or the automation error number
 * (for instance 13 "Type mismatch", 438 "Object doesn't support this property
 * or method", 429 "ActiveX component can't create object"). When the caller
 * passes a tessaly_error, it receives the number and a description in UTF-8;
 * pass NULL to ignore them. Nothing of the library's inner failures ever
 * escapes in any other way.
 *
 * STRINGS are UTF-8, NUL-terminated. Strings a caller passes in are copied;
 * the caller keeps ownership. Strings and objects the library returns in a
 * tessaly_variant belong to the caller, who frees them with
 * tessaly_variant_clear().
 */
#ifndef TESSALY_TESSALY_H
#define TESSALY_TESSALY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TESSALY_API __attribute__((visibility("default")))
#else
#define TESSALY_API
#endif

/* An object of a component. Opaque; created by tessaly_create_object() or
 * returned in a variant, freed by tessaly_release(). */
typedef struct tessaly_object tessaly_object;

/* The kinds of value a variant holds. */
typedef enum tessaly_vartype {
    TESSALY_VT_EMPTY = 0,   /* no value (reads as "", 0 or false) */
    TESSALY_VT_NULL = 1,    /* the database's "no value"; most conversions fail with 94 */
    TESSALY_VT_MISSING = 2, /* an optional argument left out: its default is used */
    TESSALY_VT_BOOL = 3,
    TESSALY_VT_INT16 = 4,
    TESSALY_VT_INT32 = 5,
    TESSALY_VT_DOUBLE = 6,
    TESSALY_VT_DATE = 7,    /* days since 30 December 1899, time of day as the fraction, local time */
    TESSALY_VT_STRING = 8,  /* UTF-8 */
    TESSALY_VT_OBJECT = 9
} tessaly_vartype;

/* A value: an argument, a property value or a result. Set `type` and the
 * matching member of `value`. A zero-filled variant is EMPTY. */
typedef struct tessaly_variant {
    int32_t type; /* a tessaly_vartype */
    union {
        int32_t boolean;        /* TESSALY_VT_BOOL: 0 false, anything else true */
        int16_t int16;          /* TESSALY_VT_INT16 */
        int32_t int32;          /* TESSALY_VT_INT32 */
        double dbl;             /* TESSALY_VT_DOUBLE */
        double date;            /* TESSALY_VT_DATE */
        char *string;           /* TESSALY_VT_STRING; NULL counts as "" */
        tessaly_object *object; /* TESSALY_VT_OBJECT; NULL is "Nothing" */
    } value;
} tessaly_variant;

#define TESSALY_ERROR_DESCRIPTION_SIZE 1024

/* An error as the host receives it. The description is always
 * NUL-terminated, cut (at a character boundary) when longer than the buffer. */
typedef struct tessaly_error {
    int32_t number;
    char description[TESSALY_ERROR_DESCRIPTION_SIZE];
} tessaly_error;

/* Error numbers of this interface itself, besides those of the components. */
#define TESSALY_E_INVALID_ARGUMENT 5          /* a NULL name, out-pointer or variant */
#define TESSALY_E_INTERNAL 51                 /* an unexpected failure inside the library */
#define TESSALY_E_OBJECT_NOT_SET 91           /* a NULL object */
#define TESSALY_E_WRONG_THREAD (-2147417842)  /* the object belongs to another thread */

/* Records in the class registry every class the library at `path` serves
 * (by calling its DllRegisterServer), or removes them again. */
TESSALY_API int tessaly_register_library(const char *path, tessaly_error *error);
TESSALY_API int tessaly_unregister_library(const char *path, tessaly_error *error);

/* Creates an object of the class registered as `progid` (for instance
 * "Tessaly.clsLISResultEntry") and stores it in *object (NULL on failure).
 * Creation may fail with the class's own error, for instance when its
 * database cannot be opened. */
TESSALY_API int tessaly_create_object(const char *progid, tessaly_object **object, tessaly_error *error);

/* Sets the property `name` (case-insensitive) to *value. The value is
 * converted to the property's type; a text that holds a number converts to
 * that number, other texts fail with 13. */
TESSALY_API int tessaly_put_property(tessaly_object *object, const char *name, const tessaly_variant *value,
                                     tessaly_error *error);

/* Reads the property `name` into *result, which is overwritten (EMPTY on
 * failure; clear a variant holding an earlier result first, or its string
 * leaks). Free the result with tessaly_variant_clear. Write-only properties
 * fail with 438. */
TESSALY_API int tessaly_get_property(tessaly_object *object, const char *name, tessaly_variant *result,
                                     tessaly_error *error);

/* Calls the member `name` with `nargs` arguments in their natural order
 * (first argument first). Trailing optional arguments may be left out, or
 * passed as TESSALY_VT_MISSING, to get their defaults. `result` may be NULL
 * when the result is not wanted; otherwise it is overwritten, as with
 * tessaly_get_property, and receives the result (TESSALY_VT_EMPTY for
 * members without one). Calls that open a
 * window return when the window has been closed. */
TESSALY_API int tessaly_invoke(tessaly_object *object, const char *name, const tessaly_variant *args, int nargs,
                               tessaly_variant *result, tessaly_error *error);

/* Frees what a variant returned by this library holds (a string, an object
 * reference) and makes it EMPTY. Use it only on variants this library filled
 * in, never on ones whose string the caller allocated. */
TESSALY_API void tessaly_variant_clear(tessaly_variant *variant);

/* Releases an object. Returns TESSALY_E_WRONG_THREAD (and keeps the object)
 * when called from a thread other than the object's. NULL is ignored. */
TESSALY_API int tessaly_release(tessaly_object *object);

#ifdef __cplusplus
}
#endif

#endif /* TESSALY_TESSALY_H */
