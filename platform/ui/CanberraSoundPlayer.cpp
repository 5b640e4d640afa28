#include "platform/ui/CanberraSoundPlayer.h"

#include <QCoreApplication>

#include <canberra.h>

namespace platform::ui {

namespace {

bool failed(int code, QString* error)
{
    if (code == CA_SUCCESS)
        return false;
    if (error)
        *error = QString::fromUtf8(ca_strerror(code));
    return true;
}

} // namespace

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (context_)
        ca_context_destroy(context_);
}

bool CanberraSoundPlayer::play(const QString& sound, QString* error)
{
    if (sound.isEmpty())
        return true;
    if (!context_) {
        ca_context* made = nullptr;
        if (failed(ca_context_create(&made), error))
            return false;
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        if (!name.isEmpty())
            ca_context_change_props(made, CA_PROP_APPLICATION_NAME, name.constData(), nullptr);
        context_ = made;
    }
    const QByteArray text = sound.toUtf8();
    // A path names a file; anything else is an event sound of the theme.
    const char* property = sound.startsWith(QLatin1Char('/')) ? CA_PROP_MEDIA_FILENAME : CA_PROP_EVENT_ID;
    return !failed(ca_context_play(context_, 0, property, text.constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "volatile",
                                   nullptr),
                   error);
}

} // namespace platform::ui
