/*
 * Answers HTTP requests from inside the test's own event loop, so nothing is served while that
 * loop stands still. Bytes gather per connection until a blank line ends a head, which is then
 * parsed, recorded and handed to the responder in one go. Requests are expected to carry no body,
 * since whatever follows the blank line is read as the next head.
 */
#include "local_http_server.h"

#include <QSslServer>
#include <algorithm>
#include <cctype>

namespace dowsel::qttest {
namespace {

// The four-iterator form compares lengths too, so "Accept" does not match "Accept-Language".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

ReceivedRequest parseHead(const QByteArray& head) {
  ReceivedRequest request;
  const QList<QByteArray> lines = head.split('\n');
  request.line = lines.front().trimmed().toStdString();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    request.headers.emplace_back(lines[i].left(colon).trimmed().toStdString(),
                                 lines[i].mid(colon + 1).trimmed().toStdString());
  }
  return request;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (equalsIgnoringCase(field, name)) return value;
  }
  return std::nullopt;
}

std::string ReceivedRequest::path() const {
  // For "GET /old HTTP/1.1" start is 4 and the next space is at 8, so the four characters "/old"
  // are taken.
  const std::size_t start = line.find(' ') + 1;
  return line.substr(start, line.find(' ', start) - start);
}

LocalHttpServer::LocalHttpServer(Responder responder, std::optional<QSslConfiguration> tls)
    : responder_(std::move(responder)), tls_(tls.has_value()) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(*tls);
    server_ = std::move(server);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // A TLS connection is pending only once its handshake is done.
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] { accept(); });
  server_->listen(QHostAddress::LocalHost, 0);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port()) + path;
}

void LocalHttpServer::accept() {
  while (QTcpSocket* connection = server_->nextPendingConnection()) {
    // Kept between calls of the handler below, since a head may arrive in pieces.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(connection, &QTcpSocket::readyRead, connection, [this, connection, received] {
      *received += connection->readAll();
      for (qsizetype end = received->indexOf("\r\n\r\n"); end >= 0; end = received->indexOf("\r\n\r\n")) {
        requests_.push_back(parseHead(received->left(end)));
        received->remove(0, end + 4);
        responder_(*connection, requests_.back());
      }
    });
    QObject::connect(connection, &QTcpSocket::disconnected, connection, [this, connection] {
      if (connection->error() == QAbstractSocket::RemoteHostClosedError) ++hangUps_;
      // Deferred, because the socket is still emitting the signal handled here.
      connection->deleteLater();
    });
  }
}

void reply(QTcpSocket& connection, const std::string& status, const std::string& body,
           const std::vector<std::string>& fields) {
  std::string message = "HTTP/1.1 " + status + "\r\n";
  for (const std::string& field : fields) message += field + "\r\n";
  message += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  connection.write(message.data(), static_cast<qint64>(message.size()));
  // Closes only after the bytes written above have gone out.
  connection.disconnectFromHost();
}

quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  // The port is free again once the local server is destroyed on return.
  return server.serverPort();
}

}  // namespace dowsel::qttest
