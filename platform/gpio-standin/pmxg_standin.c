/* Stand-in for the panel PC's GPIO lamp library.
 *
 * Same four entry points and result forms as the vendor library:
 *   GPIO_Ver()             -> version number
 *   GPIO_Init(mask)        -> 16-bit result, -1 = failure
 *   GPIO_Read(channel)     -> 16-bit level
 *   GPIO_Write(ch, level)  -> 16-bit result, 1 = success
 * Each call is appended to "gpio-trace.log" in the current folder. Results
 * can be chosen with MOULD_GPIO_INIT_RESULT and MOULD_GPIO_WRITE_RESULT. */
#include <stdio.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

static void trace(const char *call, int a, int b, int result)
{
    FILE *f = fopen("gpio-trace.log", "a");
    if (!f)
        return;
    fprintf(f, "%s %d %d -> %d\n", call, a, b, result);
    fclose(f);
}

static int chosen(const char *variable, int fallback)
{
    const char *text = getenv(variable);
    return text && *text ? atoi(text) : fallback;
}

EXPORT int GPIO_Ver(void)
{
    trace("GPIO_Ver", 0, 0, 1);
    return 1;
}

#ifndef PMXG_WITHOUT_INIT
EXPORT short GPIO_Init(int mask)
{
    const short result = (short)chosen("MOULD_GPIO_INIT_RESULT", 0);
    trace("GPIO_Init", mask, 0, result);
    return result;
}
#endif

EXPORT short GPIO_Read(int channel)
{
    trace("GPIO_Read", channel, 0, 0);
    return 0;
}

EXPORT short GPIO_Write(int channel, int level)
{
    const short result = (short)chosen("MOULD_GPIO_WRITE_RESULT", 1);
    trace("GPIO_Write", channel, level, result);
    return result;
}
