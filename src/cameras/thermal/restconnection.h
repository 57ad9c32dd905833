#pragma once

#include <QByteArray>

#include <json/json.h>

#include <vector>

struct restc_connection;

// One HTTP request context to the thermal REST camera: made for a request
// and dropped after it. Bodies go out as compact JSON; replies are read
// whole, however long, and parsed only when the status says they carry
// the answer.
//
// Every request returns its status: the HTTP status, or a value below 100
// when no reply came (RESTC_NOT_SENT when nothing was sent at all, for
// example without a connection). Nothing is ever reported as 200 that the
// camera did not answer with 200.
class RestConnection
{
public:
    // The buffer a request starts with; longer bodies and replies grow it.
    static constexpr int kBufferBytes = 1024;
    static constexpr int kOk = 200;
    static constexpr int kCreated = 201;

    // A read was answered: 200 only.
    static bool answered(int status) { return status == kOk; }
    // A write (PUT, POST) was taken: 200 or 201.
    static bool accepted(int status) { return status == kOk || status == kCreated; }

    RestConnection(const QByteArray &address, int port);
    ~RestConnection();
    RestConnection(const RestConnection &) = delete;
    RestConnection &operator=(const RestConnection &) = delete;

    // False when the address or port cannot be used; every request then
    // fails at once with RESTC_NOT_SENT.
    bool isConnected() const { return handle != nullptr; }
    void setTimeout(int milliseconds);
    // Library-wide: every later request of the process.
    static void setAuthorization(const QByteArray &user, const QByteArray &password);

    // reply (may be null) is set only on 200 with a JSON body.
    int get(const char *path, Json::Value *reply);
    // reply (may be null) is set only on 200 or 201 with a JSON body.
    int post(const char *path, const Json::Value &body, Json::Value *reply);
    int put(const char *path, const Json::Value &body, Json::Value *reply);

    // The compact text a body is sent as (members in key order, a final
    // newline).
    static std::string bodyText(const Json::Value &body);
    // A reply body read as JSON; false (and *errors says why) when it is
    // not JSON.
    static bool parseBody(const char *begin, const char *end, Json::Value *value, std::string *errors);

private:
    using Request = int (*)(restc_connection *, const char *, const char *, char *, int, int *);

    int send(Request request, const char *method, const char *path, const Json::Value *body, Json::Value *reply);
    bool readReply(int length, const char *method, const char *path, Json::Value *reply);

    restc_connection *handle = nullptr;
    std::vector<char> buffer;
};
