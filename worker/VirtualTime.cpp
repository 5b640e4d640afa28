/*
 * Simulates pauses with an offset: sleepForSeconds adds to it, and now() adds it to the system
 * clock's time.
 */
#include "worker/VirtualTime.h"

#include "pemmet/Logging.h"

platform::Date ComVantorel_FerloVirtualTime::now() const
{
    return platform::Date(platform::SystemClock().now().timeIntervalSinceReferenceDate() + offset_.load());
}

void ComVantorel_FerloVirtualTime::sleepForSeconds(double seconds)
{
    offset_.store(offset_.load() + seconds);
    PemmetLog(QStringLiteral("Virtual pause: %1 s").arg(seconds));
}
