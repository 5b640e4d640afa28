#pragma once

#include "platform/core/Object.h"

#include <QUrl>

namespace platform {

// A URL as an archived object, class "NSURL", in the public keyed-archive
// form: "NS.base" (the base URL, null when the URL is absolute) and
// "NS.relative" (the URL's text). A decoded relative URL is resolved against
// its base; text that is no valid URL fails the decoding.
class URLObject final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("NSURL"); }
    static void registerClass();

    URLObject() = default;
    explicit URLObject(QUrl url) : url_(std::move(url)) {}

    QUrl url() const { return url_; }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return url_.toString(QUrl::FullyEncoded); }
    ObjectPtr copy() const override { return std::make_shared<URLObject>(url_); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    QUrl url_;
};

} // namespace platform
