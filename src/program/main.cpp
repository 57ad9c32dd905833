/*
 * Starts the monitor and returns runMonitor's status as the exit code.
 */
#include "program/startup.h"

int main(int argc, char **argv)
{
    return runMonitor(argc, argv);
}
