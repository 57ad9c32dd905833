#pragma once

// Our own small HTTP/1.1 client for the thermal REST camera: one request per
// call, JSON (or any) bodies in a caller's buffer, a time-out per connection.
// Only literal IP addresses are accepted, so a request never starts a name
// look-up.
//
// Statuses: the HTTP status of the reply, or one of the RESTC_ values below
// (all below 100) when no reply came.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct restc_connection restc_connection;

enum {
    RESTC_NOT_SENT = 0,        // no request went out (no connection, bad argument)
    RESTC_ERR_CONNECT = -1,    // the camera refused or did not accept the connection in time
    RESTC_ERR_TIMEOUT = -2,    // no complete reply within the time-out
    RESTC_ERR_PROTOCOL = -3,   // the reply was not HTTP
    RESTC_ERR_TOO_LARGE = -4,  // the reply exceeded RESTC_MAX_REPLY_BYTES
};

// Replies longer than this are refused whole rather than held in memory.
#define RESTC_MAX_REPLY_BYTES (16 * 1024 * 1024)
// Time-out of a connection that was never given one.
#define RESTC_DEFAULT_TIMEOUT_MS 1000

// A context for requests to address:port; null when the address is not a
// literal IP address or the port is outside 1..65535. Nothing is sent yet.
restc_connection *restc_create_connection(const char *address, int port);
void restc_destroy_connection(restc_connection *connection);

// Time-out of each whole request (connect, send, reply) in milliseconds.
void restc_set_timeout(restc_connection *connection, int milliseconds);

// Credentials of every later request of the process (HTTP basic
// authorisation); both empty: requests carry no authorisation.
void restc_set_authroization(const char *user, const char *password);

// One request. content_type: the body's media type, null for
// "application/json". buffer holds the request body (*length bytes; GET
// sends none) and receives the reply body: at most capacity bytes are
// copied, and *length is set to the reply body's whole length, which may be
// larger; restc_last_reply then gives all of it.
int restc_get(restc_connection *connection, const char *path, const char *content_type, char *buffer,
              int capacity, int *length);
int restc_post(restc_connection *connection, const char *path, const char *content_type, char *buffer,
               int capacity, int *length);
int restc_put(restc_connection *connection, const char *path, const char *content_type, char *buffer,
              int capacity, int *length);

// Copies the whole body of the connection's last reply (at most capacity
// bytes) and sets *length to its length. Returns 0, or RESTC_NOT_SENT when
// there is no reply or it does not fit.
int restc_last_reply(restc_connection *connection, char *buffer, int capacity, int *length);

#ifdef __cplusplus
}
#endif
