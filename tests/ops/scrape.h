// A plain HTTP GET on loopback for the ops tests: the body of a 200, or empty.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace ops_test {

inline std::string httpGet(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The request does not ask the server to close the connection, so the read loop ends either at
    // the server's close or after 10 s without data. What has arrived by then is still used.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
        }
    }
    close(fd);
    const size_t body = reply.find("\r\n\r\n");
    // The status must open the reply and the blank line must have come; +4 steps over that
    // "\r\n\r\n". The body is returned as received, with no transfer encoding undone.
    if (!reply.starts_with("HTTP/1.1 200") || body == std::string::npos) return {};
    return reply.substr(body + 4);
}

}  // namespace ops_test
