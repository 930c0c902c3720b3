#include "platform/qt/network_session.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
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
const std::string refusedRedirectDescription = "The server redirected to an unencrypted address.";

struct Transfer {
  QUrl at;  // the address asked, then each redirect's
  QByteArray body;
  std::optional<std::string> endedBecause;  // set when the session itself ends the transfer
};

URLTaskResult failure(std::string description) { return {std::nullopt, std::nullopt, std::move(description)}; }

// Whole milliseconds, rounded up and at least one: Qt reads 0 as no time-out at all.
int milliseconds(Duration timeout) {
  const std::int64_t milliseconds = (timeout.inMicroseconds() + 999) / 1000;
  return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 1, std::numeric_limits<int>::max()));
}

QNetworkRequest networkRequest(const URLRequest& request) {
  QNetworkRequest result(QUrl(QString::fromStdString(request.url.text), QUrl::StrictMode));
  for (const auto& [name, value] : request.headers) {
    result.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  result.setTransferTimeout(milliseconds(request.timeout));
  if (request.cachePolicy == URLRequest::CachePolicy::reloadIgnoringLocalCacheData) {
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  }
  result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  return result;
}

// Never from https to http; and plain http, which reaches only this machine, must not be sent to another.
bool mayRedirect(const QUrl& from, const QUrl& to) {
  if (to.scheme() == QLatin1String("https")) return true;
  return to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http") &&
         from.host().compare(to.host(), Qt::CaseInsensitive) == 0;
}

// Qt also reports a complete reply whose status is 400 or more as an error: a content, server or
// protocol-operation code, or for 407 a proxy's; a transfer that failed after the reply's head has a
// network-layer code, or ProtocolFailure.
bool transferFailed(const QNetworkReply& reply) {
  const QNetworkReply::NetworkError error = reply.error();
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return error != QNetworkReply::NoError;
  return (error != QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError) ||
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
  transfer->at = reply->url();
  // Aborting finishes the reply at once, inside the call.
  const auto end = [reply, transfer](const std::string& description) {
    if (reply->isFinished()) return;
    transfer->endedBecause = description;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, end] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > static_cast<qint64>(maximumBodyBytes)) end(tooLargeDescription);
  });
  QObject::connect(reply, &QIODevice::readyRead, reply, [reply, transfer, end] {
    // One byte past the cap is enough to refuse the reply; more is never read.
    transfer->body += reply->read(static_cast<qint64>(maximumBodyBytes) + 1 - transfer->body.size());
    if (static_cast<std::size_t>(transfer->body.size()) > maximumBodyBytes) end(tooLargeDescription);
  });
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, transfer, end](const QUrl& target) {
    if (!mayRedirect(transfer->at, target)) return end(refusedRedirectDescription);
    transfer->at = target;
    emit reply->redirectAllowed();
  });
  QTimer::singleShot(milliseconds(deadline_), reply, [end] { end(timedOutDescription); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, transfer, completion = std::move(completion)] {
    reply->deleteLater();
    if (transfer->endedBecause) return completion(failure(*transfer->endedBecause));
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
