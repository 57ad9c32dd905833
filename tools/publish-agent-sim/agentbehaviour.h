#pragma once

#include <QByteArray>
#include <QString>

// How the fake agent answers, read from "agent.json" in its folder before
// every answer, so a test can change it while the agent runs:
//   {"pong": "report" | "echo" | "empty" | "none",
//    "status": 1, "belong": 7, "timeOffsetSeconds": 0, "idleExitSeconds": 120}
// "report" answers a ping with the work report {"belong", "status", "time"}
// (time = now + offset, UTC, ISO 8601); "echo" returns the ping's payload as
// a stock WebSocket server would; "empty" an empty pong; "none" nothing.
struct AgentBehaviour {
    enum class Pong { Report, Echo, Empty, None };

    static constexpr int kDefaultStatus = 1;
    static constexpr int kDefaultBelong = 7;
    static constexpr int kDefaultIdleExitSeconds = 120;

    Pong pong = Pong::Report;
    int status = kDefaultStatus;
    int belong = kDefaultBelong;
    int timeOffsetSeconds = 0;
    int idleExitSeconds = kDefaultIdleExitSeconds;

    static AgentBehaviour read(const QString &path);
    // The pong payload for a ping's payload; nothing to send for None.
    bool pongPayload(const QByteArray &pingPayload, QByteArray &payload) const;
};
