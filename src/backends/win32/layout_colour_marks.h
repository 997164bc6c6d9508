#pragma once
// How the form tells the skin which colours the layout set on a control: a window property
// on the control. The skin leaves a marked colour as it is and skins only the unmarked ones.

namespace plakaru::platform::win32 {

// Present (non-null) when the layout sets the control's text colour.
inline constexpr wchar_t kLayoutTextColourMark[] = L"Plakaru.LayoutTextColour";
// Present (non-null) when the layout sets the control's background.
inline constexpr wchar_t kLayoutBackgroundMark[] = L"Plakaru.LayoutBackground";
// Present (non-null) on a label without a background of its own: it draws only its text, and
// the skin gives it no background either.
inline constexpr wchar_t kSeeThroughMark[] = L"Plakaru.SeeThrough";

}  // namespace plakaru::platform::win32
