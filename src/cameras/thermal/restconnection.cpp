/*
 * Wraps one restc connection for a single JSON request. get, post and put all go through send,
 * which copies the compact JSON body into a byte buffer, hands that buffer to the matching restc
 * call and, on a success status, lets readReply fetch the whole reply and parse it. The same
 * buffer carries both the outgoing body and the incoming reply, and it only ever grows.
 */
#include "cameras/thermal/restconnection.h"

#include "restc.h"

#include <QDebug>

#include <cstring>
#include <memory>

RestConnection::RestConnection(const QByteArray &address, int port)
    : handle(restc_create_connection(address.constData(), port))
{
    // Without a handle no buffer is allocated; send returns before it would use one.
    if (handle)
        buffer.resize(kBufferBytes);
    else
        qWarning("thermal camera %s:%d: no connection can be made to this address", address.constData(), port);
}

RestConnection::~RestConnection()
{
    restc_destroy_connection(handle);
}

void RestConnection::setTimeout(int milliseconds)
{
    restc_set_timeout(handle, milliseconds);
}

void RestConnection::setAuthorization(const QByteArray &user, const QByteArray &password)
{
    restc_set_authroization(user.constData(), password.constData());
}

std::string RestConnection::bodyText(const Json::Value &body)
{
    Json::FastWriter writer;
    return writer.write(body);
}

bool RestConnection::parseBody(const char *begin, const char *end, Json::Value *value, std::string *errors)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(begin, end, value, errors);
}

int RestConnection::get(const char *path, Json::Value *reply)
{
    return send(restc_get, "GET", path, nullptr, reply);
}

int RestConnection::post(const char *path, const Json::Value &body, Json::Value *reply)
{
    return send(restc_post, "POST", path, &body, reply);
}

int RestConnection::put(const char *path, const Json::Value &body, Json::Value *reply)
{
    return send(restc_put, "PUT", path, &body, reply);
}

int RestConnection::send(Request request, const char *method, const char *path, const Json::Value *body,
                         Json::Value *reply)
{
    if (!handle)
        return RESTC_NOT_SENT;
    // length goes in as the body's byte count (0 for GET) and comes back from the request as the
    // reply's byte count.
    int length = 0;
    if (body) {
        const std::string text = bodyText(*body);
        // The buffer only grows, so a later reply still has room for at least kBufferBytes.
        if (text.size() > buffer.size())
            buffer.resize(text.size());
        std::memcpy(buffer.data(), text.data(), text.size());
        length = int(text.size());
    }
    const int status = request(handle, path, nullptr, buffer.data(), int(buffer.size()), &length);
    // Values below 100 are the library's no-reply codes, never HTTP statuses.
    if (status < 100) {
        qWarning("thermal camera %s %s: no reply (%d)", method, path, status);
        return status;
    }
    // Writes count 200 or 201 as success, reads only 200; on any other status, or an empty reply,
    // *reply stays untouched.
    if ((body ? accepted(status) : answered(status)) && length > 0 && reply)
        readReply(length, method, path, reply);
    return status;
}

bool RestConnection::readReply(int length, const char *method, const char *path, Json::Value *reply)
{
    // A reply longer than the buffer cannot have fit, so the buffer grows to that length and the
    // whole reply is fetched again; a failed fetch or a different byte count gives up.
    if (size_t(length) > buffer.size()) {
        buffer.resize(size_t(length));
        int whole = 0;
        if (restc_last_reply(handle, buffer.data(), int(buffer.size()), &whole) != 0 || whole != length) {
            qWarning("thermal camera %s %s: the reply of %d bytes could not be read", method, path, length);
            return false;
        }
    }
    Json::Value parsed;
    std::string errors;
    // Parsing into a local value leaves *reply as it was when the text is not JSON.
    if (!parseBody(buffer.data(), buffer.data() + length, &parsed, &errors)) {
        qWarning("thermal camera %s %s: the reply is not JSON: %s", method, path, errors.c_str());
        return false;
    }
    *reply = parsed;
    return true;
}
