#!/usr/bin/env python3
"""A minimal host in Python: the same road as minimal_host.c, through ctypes.

    TESSALY_COMPONENT_DIR=build/lib python3 minimal_host.py [REQUEST]
"""
import ctypes
import os
import sys

VT_BOOL, VT_INT16, VT_INT32, VT_STRING = 3, 4, 5, 8


class Value(ctypes.Union):
    _fields_ = [("boolean", ctypes.c_int32), ("int16", ctypes.c_int16), ("int32", ctypes.c_int32),
                ("dbl", ctypes.c_double), ("date", ctypes.c_double), ("string", ctypes.c_char_p),
                ("object", ctypes.c_void_p)]


class Variant(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int32), ("value", Value)]


class Error(ctypes.Structure):
    _fields_ = [("number", ctypes.c_int32), ("description", ctypes.c_char * 1024)]


folder = os.environ.get("TESSALY_COMPONENT_DIR", "build/lib")
lib = ctypes.CDLL(os.path.join(folder, "libtessaly_automation.so"))
lib.tessaly_create_object.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(Error)]
lib.tessaly_put_property.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(Variant), ctypes.POINTER(Error)]
lib.tessaly_invoke.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(Variant), ctypes.c_int,
                               ctypes.POINTER(Variant), ctypes.POINTER(Error)]
lib.tessaly_variant_clear.argtypes = [ctypes.POINTER(Variant)]
lib.tessaly_release.argtypes = [ctypes.c_void_p]


def check(rc, error):
    if rc != 0:
        sys.exit(f"Error {error.number}: {error.description.decode()}")


def create(prog_id):
    obj, error = ctypes.c_void_p(), Error()
    check(lib.tessaly_create_object(prog_id.encode(), ctypes.byref(obj), ctypes.byref(error)), error)
    return obj


def text(value):
    v = Variant(VT_STRING)
    v.value.string = value.encode()
    return v


# ConnSettings.connStr(regServer): the server from the settings store.
settings = create("Tessaly.ConnSettings")
argument, result, error = Variant(VT_INT32), Variant(), Error()
argument.value.int32 = 3
check(lib.tessaly_invoke(settings, b"connStr", ctypes.byref(argument), 1, ctypes.byref(result),
                         ctypes.byref(error)), error)
print("Laboratory server:", (result.value.string or b"").decode())
lib.tessaly_variant_clear(ctypes.byref(result))
lib.tessaly_release(settings)

# Creating the result-entry object opens its database connection.
entry = create("Tessaly.clsLISResultEntry")
for name, value in (("EmployeeCode", "MT01"), ("EmployeeName", "Ana Reyes, RMT")):
    check(lib.tessaly_put_property(entry, name.encode(), ctypes.byref(text(value)), ctypes.byref(error)), error)
print("Result entry ready for MT01")

if len(sys.argv) > 1:
    # Returns when the user closes the window.
    check(lib.tessaly_invoke(entry, b"Show_ResultEntry", ctypes.byref(text(sys.argv[1])), 1, None,
                             ctypes.byref(error)), error)
lib.tessaly_release(entry)
