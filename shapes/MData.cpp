/*
 * Fills the value records and reads them back. Each setter stores the exact pixel value, formats
 * it through the shared MRuleTool and copies that text into the edit text, so a fresh record
 * counts as unedited. Getters return the stored pixels while the edit still matches the written
 * text, and convert the edited text back only once it differs. Typed texts are accepted only when
 * MTool::TextToNumber parses them. MData combines its parts with short-circuit checks, and only
 * the point and lengths take part in the reach test.
 */
#include "shapes/MData.h"

#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// An edited coordinate back in pixels, truncated towards zero.
int EditedCoordinate(const std::string& edit)
{
    // TruncToInt drops the fraction, so 12.9 pixels become 12 and -12.9 become -12; a text that
    // does not parse becomes 0, since TextToLength returns 0 for it.
    return MTool::TruncToInt(MRuleTool::GetInstance()->TextToLength(edit));
}

// An edited text whose pixels stay within reach; an unedited one always is.
bool IsEditWithinReach(const std::string& edit, const std::string& written)
{
    return edit == written || std::fabs(MRuleTool::GetInstance()->TextToLength(edit)) < DATA_PIXEL_REACH;
}

bool IsNumber(const std::string& text)
{
    double ignored = 0;
    return MTool::TextToNumber(text, ignored);
}

} // namespace

void MDataPoint::SetValue(TPoint p, const std::string& newCaption, bool flip)
{
    valid = true;
    caption = newCaption;
    x = p.x;
    y = flip ? MTool::MirrorY(imageHeight, p.y) : p.y;
    const MRuleTool* rule = MRuleTool::GetInstance();
    textX = rule->ValueToText(x);
    textY = rule->ValueToText(y);
    // Edit texts start equal to the written ones, which keeps the point unedited until SetText
    // changes them.
    editX = textX;
    editY = textY;
}

TPoint MDataPoint::GetPoint() const
{
    // Each axis is checked on its own, so editing only x keeps the exact stored y rather than one
    // re-read from its rounded text.
    const int px = editX == textX ? x : EditedCoordinate(editX);
    const int py = editY == textY ? y : EditedCoordinate(editY);
    // Always mirrored back, so a point written with flip returns unflipped.
    return {px, MTool::MirrorY(imageHeight, py)};
}

void MDataPoint::SetText(const std::string& newX, const std::string& newY)
{
    // One text that fails to parse rejects the pair and leaves the earlier edits in place.
    if (!IsNumber(newX) || !IsNumber(newY))
        return;
    editX = newX;
    editY = newY;
}

bool MDataPoint::IsModified() const { return valid && (editX != textX || editY != textY); }

bool MDataPoint::IsWithinReach() const
{
    // A point that was never written is never out of reach.
    return !valid || (IsEditWithinReach(editX, textX) && IsEditWithinReach(editY, textY));
}

void MDataValue::SetText(const std::string& newText)
{
    if (IsNumber(newText))
        edit = newText;
}

void MDataValue::Store(const std::string& newCaption, double newValue, std::string written)
{
    valid = true;
    caption = newCaption;
    value = newValue;
    text = std::move(written);
    // Restarting edit at the written text drops any earlier edit.
    edit = text;
}

void MDataLength::SetValue(double pixels, const std::string& newCaption)
{
    Store(newCaption, pixels, MRuleTool::GetInstance()->ValueToText(pixels));
}

double MDataLength::GetValue() const
{
    // An edited text that no longer parses comes back as 0 pixels, through TextToLength.
    return edit == text ? value : MRuleTool::GetInstance()->TextToLength(edit);
}

bool MDataLength::IsWithinReach() const { return !valid || IsEditWithinReach(edit, text); }

void MDataAngle::SetValue(double degrees, const std::string& newCaption, bool reverse)
{
    const double shown = reverse ? MTool::ReverseAngle(degrees) : degrees;
    Store(newCaption, shown, MTool::FormatAngle(shown));
}

double MDataAngle::GetValue() const
{
    double v = value;
    // SetText stored only numbers; if parsing still fails, v keeps the written value.
    if (edit != text)
        MTool::TextToNumber(edit, v);
    return MTool::ReverseAngle(v);
}

void MData::Clear()
{
    point.Clear();
    for (MDataLength& l : length)
        l.Clear();
    for (MDataAngle& a : angle)
        a.Clear();
    // Only the valid flags drop: title and the point's image height stay as they were.
    editable = true;
}

bool MData::IsModified() const
{
    return point.IsModified()
           || std::any_of(length.begin(), length.end(), [](const MDataLength& l) { return l.IsModified(); })
           || std::any_of(angle.begin(), angle.end(), [](const MDataAngle& a) { return a.IsModified(); });
}

bool MData::IsWithinReach() const
{
    return point.IsWithinReach()
           && std::all_of(length.begin(), length.end(), [](const MDataLength& l) { return l.IsWithinReach(); });
}
