#pragma once

// Brings every subsystem up in its fixed order and runs the event loop.
int runMonitor(int argc, char **argv);
