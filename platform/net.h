// Listening TCP sockets and peer addresses, shared by the job port and the web view.
#pragma once

#include <sys/socket.h>

#include <string>

#include "platform/message.h"

namespace quern {

// A listening TCP socket (close-on-exec) on host:port; port 0 takes any free port, and the
// port it got goes to `boundPort`. A port that another socket holds is refused ("Address
// already in use"), whoever holds it: the socket shares its port with nobody. Raises with
// `failure` + "host:port: reason" when it cannot listen.
int ListenOn(const std::string& host, int port, MessageId failure, int& boundPort);

// "127.0.0.1:51234", "[::1]:51234".
std::string AddressText(const sockaddr_storage& addr);
// The address without the port: "127.0.0.1", "::1".
std::string HostText(const sockaddr_storage& addr);

}  // namespace quern
