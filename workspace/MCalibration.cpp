/*
 * Checks a confirmed calibration and writes it to the parameter store as the current ruler options
 * and a named ruler. ApplyRulerOptions reads those options back to set the scale and unit and to
 * work out the display aspect, so a new calibration takes effect only once it runs after
 * StoreCalibration.
 */
#include "workspace/MCalibration.h"

#include "platform/system/FloatText.h"
#include "platform/system/TextEncoding.h"
#include "settings/MParam.h"
#include "shapes/MTool.h"


namespace {

// Also false for NaN.
bool IsValuePerPixelInRange(double value)
{
    return value >= CALIBRATION_MIN_VALUE_PER_PIXEL && value <= CALIBRATION_MAX_VALUE_PER_PIXEL;
}

} // namespace

bool IsUsableValuePerPixel(double value)
{
    // A value not above 0 (0, a negative or NaN) means the direction has no ruler and is accepted;
    // 2e9 is rejected.
    return !(value > 0) || IsValuePerPixelInRange(value);
}

int StorableRulerNameLength(MParam& param, const std::string& name)
{
    return static_cast<int>(platform::CountUtf8Characters(param.StorableRulerName(name)));
}

int StoreCalibration(MParam& param, const MCalibrationEntry& entry)
{
    double hv = 0;
    double vv = 0;
    if (!MTool::TextToNumber(entry.ValueHori, hv) || !MTool::TextToNumber(entry.ValueVert, vv))
        return CALIBRATION_INVALID_INPUT;
    // Written negated so that NaN is rejected too.
    if (!(hv > 0 && vv > 0))
        return CALIBRATION_INVALID_INPUT;
    if (!(entry.HoriPixels > 0 && entry.VertPixels > 0))
        return CALIBRATION_NO_LENGTH;
    const double sh = hv / entry.HoriPixels;
    const double sv = vv / entry.VertPixels;
    // For example, a typed 10 over 200 pixels gives 0.05 per pixel, which is within range.
    if (!IsValuePerPixelInRange(sh) || !IsValuePerPixelInRange(sv))
        return CALIBRATION_INVALID_INPUT;
    const std::string name = entry.RulerName.empty() ? DEFAULT_RULER_NAME : entry.RulerName;
    // Rejects the name when the store would shorten it, so nothing is written.
    if (param.StorableRulerName(name) != name)
        return CALIBRATION_NAME_TOO_LONG;

    param.SetDouble(OPT_RULE_CALIB_VALUE, hv * 0.1, true);
    param.SetText(OPT_RULE_UNIT_HORI, entry.Unit, true);
    param.SetText(OPT_RULE_UNIT_VERT, entry.Unit, true);
    param.SetDouble(OPT_RULE_VALUE_HORI, sh, true);
    param.SetDouble(OPT_RULE_VALUE_VERT, sv, true);

    param.SetRuler(name, MRulerItem{platform::FloatToStr(sh), platform::FloatToStr(sv), entry.Unit, entry.Unit});
    param.SaveRulers();
    return CALIBRATION_STORED;
}

MRulerAspect ApplyRulerOptions(MParam& param)
{
    double hv = 0;
    double vv = 0;
    std::string uh;
    std::string uv;
    param.GetDouble(OPT_RULE_VALUE_HORI, hv);
    param.GetDouble(OPT_RULE_VALUE_VERT, vv);
    param.GetText(OPT_RULE_UNIT_HORI, uh);
    param.GetText(OPT_RULE_UNIT_VERT, uv);

    MRulerAspect result;
    const bool horiValid = hv > 0 && !uh.empty();
    const bool vertValid = vv > 0 && !uv.empty();
    // Returns the default result, with aspect none and ratio 0.
    if (!horiValid || !vertValid) {
        param.SetScale(0);
        return result;
    }
    if (uh != uv) {
        param.SetScale(0);
        result.UnitsDiffer = true;
        return result;
    }
    param.SetText(OPT_RULE_UNIT, uv, true);
    param.SetScale(vv > hv ? vv : hv);
    // With hv 0.05 and vv 0.1, the scale is 0.1, the aspect is width and the ratio is 0.5. Equal
    // values leave no correction.
    if (vv > hv) {
        result.Aspect = RULER_ASPECT_WIDTH;
        result.Ratio = hv / vv;
    } else if (hv > vv) {
        result.Aspect = RULER_ASPECT_HEIGHT;
        result.Ratio = vv / hv;
    }
    return result;
}
