/* A minimal host in C: asks the component for the laboratory server it
 * connects to, creates the result-entry object, tells it who works, and, when
 * given a request number, opens the result-entry window for it.
 *
 *   cc minimal_host.c -I include -L build/lib -ltessaly_automation -o minimal_host
 *   ./minimal_host [REQUEST]
 */
#include <tessaly/tessaly.h>

#include <stdio.h>
#include <string.h>

static int fail(const tessaly_error *error)
{
    fprintf(stderr, "Error %d: %s\n", (int)error->number, error->description);
    return 1;
}

static tessaly_variant text(const char *value)
{
    tessaly_variant v;
    memset(&v, 0, sizeof v);
    v.type = TESSALY_VT_STRING;
    v.value.string = (char *)value; /* copied by the library */
    return v;
}

int main(int argc, char **argv)
{
    tessaly_error error;
    tessaly_object *settings = NULL;
    tessaly_object *entry = NULL;
    tessaly_variant argument, result;

    /* ConnSettings.connStr(regServer): the server from the settings store. */
    if (tessaly_create_object("Tessaly.ConnSettings", &settings, &error))
        return fail(&error);
    memset(&argument, 0, sizeof argument);
    argument.type = TESSALY_VT_INT32;
    argument.value.int32 = 3; /* regServer */
    memset(&result, 0, sizeof result);
    if (tessaly_invoke(settings, "connStr", &argument, 1, &result, &error))
        return fail(&error);
    printf("Laboratory server: %s\n", result.value.string ? result.value.string : "");
    tessaly_variant_clear(&result);
    tessaly_release(settings);

    /* Creating the result-entry object opens its database connection. */
    if (tessaly_create_object("Tessaly.clsLISResultEntry", &entry, &error))
        return fail(&error);
    argument = text("MT01");
    if (tessaly_put_property(entry, "EmployeeCode", &argument, &error))
        return fail(&error);
    argument = text("Ana Reyes, RMT");
    if (tessaly_put_property(entry, "EmployeeName", &argument, &error))
        return fail(&error);
    printf("Result entry ready for MT01\n");

    if (argc > 1) {
        /* Top and Left are left out: the window opens at their defaults. The
         * call returns when the user closes the window. */
        argument = text(argv[1]);
        if (tessaly_invoke(entry, "Show_ResultEntry", &argument, 1, NULL, &error))
            return fail(&error);
    }
    tessaly_release(entry);
    return 0;
}
