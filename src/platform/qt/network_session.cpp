#include "platform/qt/network_session.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace dowsel::platform::qt {
namespace {

// 1 MiB is more than a million bytes, so the text holds whichever megabyte the reader has in mind.
static_assert(maximumBodyBytes == 1 << 20, "the text below names the cap");
const std::string tooLargeDescription = "The reply is larger than 1 MB.";
// What macOS says when a request times out, and when its session was invalidated.
const std::string timedOutDescription = "The request timed out.";
const std::string cancelledDescription = "cancelled";

struct Transfer {
  QByteArray body;
  bool tooLarge = false;
};

URLTaskResult failure(std::string description) { return {std::nullopt, std::nullopt, std::move(description)}; }

// Whole milliseconds, rounded up and at least one: Qt reads 0 as no time-out at all.
int transferTimeout(Duration timeout) {
  const std::int64_t milliseconds = (timeout.inMicroseconds() + 999) / 1000;
  return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 1, std::numeric_limits<int>::max()));
}

QNetworkRequest networkRequest(const URLRequest& request) {
  QNetworkRequest result(QUrl(QString::fromStdString(request.url.text), QUrl::StrictMode));
  for (const auto& [name, value] : request.headers) {
    result.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  result.setTransferTimeout(transferTimeout(request.timeout));
  if (request.cachePolicy == URLRequest::CachePolicy::reloadIgnoringLocalCacheData) {
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  }
  // Redirects are followed, but never from https to http.
  result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return result;
}

// Qt also reports a complete reply whose status is 400 or more as an error, with a content, server or
// protocol-operation code; a transfer that failed has a network-layer or proxy code, or ProtocolFailure.
bool transferFailed(const QNetworkReply& reply) {
  const QNetworkReply::NetworkError error = reply.error();
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return error != QNetworkReply::NoError;
  return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
         error == QNetworkReply::ProtocolFailure;
}

}  // namespace

NetworkSession::~NetworkSession() { invalidateAndCancel(); }

void NetworkSession::invalidateAndCancel() {
  invalidated_ = true;
  if (!manager_) return;
  for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) reply->abort();
}

void NetworkSession::dataTask(const URLRequest& request, std::function<void(URLTaskResult)> completion) {
  if (invalidated_) return completion(failure(cancelledDescription));
  if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
  QNetworkReply* reply =
      manager_->sendCustomRequest(networkRequest(request), QByteArray::fromStdString(request.method));
  auto transfer = std::make_shared<Transfer>();
  // Aborting finishes the reply at once, inside the call.
  const auto refuse = [reply, transfer] {
    transfer->tooLarge = true;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > static_cast<qint64>(maximumBodyBytes)) refuse();
  });
  QObject::connect(reply, &QIODevice::readyRead, reply, [reply, transfer, refuse] {
    // One byte past the cap is enough to refuse the reply; more is never read.
    transfer->body += reply->read(static_cast<qint64>(maximumBodyBytes) + 1 - transfer->body.size());
    if (static_cast<std::size_t>(transfer->body.size()) > maximumBodyBytes) refuse();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, transfer, completion = std::move(completion)] {
    reply->deleteLater();
    if (transfer->tooLarge) return completion(failure(tooLargeDescription));
    if (transferFailed(*reply)) {
      // Qt ends a transfer that stalls past its time-out by cancelling it; the only other cancellations are ours.
      if (reply->error() == QNetworkReply::OperationCanceledError) {
        return completion(failure(invalidated_ ? cancelledDescription : timedOutDescription));
      }
      return completion(failure(reply->errorString().toStdString()));
    }
    URLTaskResult result{transfer->body.toStdString(), std::nullopt, std::nullopt};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) result.httpStatus = status.toInt();
    completion(std::move(result));
  });
}

}  // namespace dowsel::platform::qt
