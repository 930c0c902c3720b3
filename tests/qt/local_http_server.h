#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dowsel::qttest {

// What the server read of one request: its request line and header fields, as they came.
struct ReceivedRequest {
  std::string line;  // "GET /api/latest HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;

  // The first field of this name, whatever its case.
  std::optional<std::string> header(std::string_view name) const;
  std::string path() const;
};

// An HTTP/1.1 server on 127.0.0.1, at a port the system picks, over TLS when given a configuration for it. Once
// a request's head has arrived, the responder writes to the connection whatever the test wants answered.
class LocalHttpServer {
 public:
  using Responder = std::function<void(QTcpSocket& connection, const ReceivedRequest& request)>;

  explicit LocalHttpServer(Responder responder, std::optional<QSslConfiguration> tls = std::nullopt);

  quint16 port() const { return server_->serverPort(); }
  // "http://127.0.0.1:PORT" (or https) followed by the path.
  std::string url(const std::string& path) const;
  const std::vector<ReceivedRequest>& requests() const { return requests_; }
  // Connections the client closed while the server still held them open.
  int hangUps() const { return hangUps_; }

 private:
  void accept();

  Responder responder_;
  bool tls_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<ReceivedRequest> requests_;
  int hangUps_ = 0;
};

// A complete reply: the status line, the fields given, Content-Length and "Connection: close", the body; then
// the server closes the connection.
void reply(QTcpSocket& connection, const std::string& status, const std::string& body,
           const std::vector<std::string>& fields = {});

// A port on 127.0.0.1 that nothing listens on: one the system just handed out and took back.
quint16 closedPort();

}  // namespace dowsel::qttest
