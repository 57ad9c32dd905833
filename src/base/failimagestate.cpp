/*
 * Maps a result-image state to the text rows of its release line and the state that follows, and
 * joins those rows' texts in one language.
 */
#include "base/failimagestate.h"

#include "base/texttable.h"

namespace {

// The text rows of the release line.
constexpr int kClearMethodRow = 120;     // "警报解除方法："
constexpr int kDontDetectRow = 47;       // "不检测此模"
constexpr int kAddAsTemplateRow = 48;    // "添加为模板"
constexpr int kRecheckToCavityRow = 338; // "重新检测切换到模腔检测"
constexpr int kRecheckRow = 61;          // "重新检测"
constexpr int kRecheckOkImageRow = 143;  // "重检合格图片"

}  // namespace

FailImageUpdate failImageUpdate(int state)
{
    // The three answers that end a held NG move to NG ready; a recheck moves to recheck OK, which
    // in turn moves to NG-and-OK ready.
    switch (state) {
    case FailImageDontDetect:
        return {kClearMethodRow, kDontDetectRow, FailImageNgReady};
    case FailImageAddAsTemplate:
        return {kClearMethodRow, kAddAsTemplateRow, FailImageNgReady};
    case FailImageRecheckToCavity:
        return {kClearMethodRow, kRecheckToCavityRow, FailImageNgReady};
    case FailImageRecheck:
        return {kClearMethodRow, kRecheckRow, FailImageRecheckOk};
    case FailImageRecheckOk:
        return {kRecheckOkImageRow, -1, FailImageNgAndOkReady};
    // Any other state has no line and stays where it is.
    default:
        return {-1, -1, state};
    }
}

QString releaseLine(const FailImageUpdate &step)
{
    return releaseLine(step, Language);
}

QString releaseLine(const FailImageUpdate &step, int language)
{
    // A row of -1 adds nothing, so FailImageRecheckOk's line is its prefix row's text alone.
    return (step.prefixRow >= 0 ? textRow(step.prefixRow, language) : QString())
        + (step.methodRow >= 0 ? textRow(step.methodRow, language) : QString());
}
