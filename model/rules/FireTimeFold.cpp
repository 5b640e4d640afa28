#include "model/rules/FireTimeFold.h"

#include "pemmet/Time.h"

#include <algorithm>

namespace {

constexpr double never = pemmetMaxTimeInterval;

} // namespace

ComVantorel_FerloFireTimeFold::ComVantorel_FerloFireTimeFold(Kind kind)
    : kind_(kind),
      result_(kind == Kind::all),
      trueTime_(kind == Kind::all ? never : 0),
      falseTime_(kind == Kind::all ? 0 : never)
{
}

bool ComVantorel_FerloFireTimeFold::add(bool result, std::optional<double> fireTime, bool polls)
{
    const bool all = kind_ == Kind::all;
    result_ = all ? (result_ && result) : (result_ || result);
    // The answer that decides the group: failing for "all", matching for "any".
    const bool deciding = all ? !result : result;
    if (!fireTime)
        return deciding;
    const double time = *fireTime;
    if (deciding && time == never && !polls) {
        (all ? falseTime_ : trueTime_) = never;
        return true;
    }
    if (all) {
        if (result)
            trueTime_ = std::min(trueTime_, time);
        else if (time != never)
            falseTime_ = std::max(falseTime_, time);
    } else {
        if (!result)
            falseTime_ = std::min(falseTime_, time);
        else if (time != never)
            trueTime_ = std::max(trueTime_, time);
    }
    return false;
}

double ComVantorel_FerloFireTimeFold::combined(double trueTime, double falseTime)
{
    return trueTime > 0 && falseTime > 0 ? std::min(trueTime, falseTime) : std::max(trueTime, falseTime);
}
