// The one check that decides whether a localized text may be used as a printf
// format in place of a built-in one: by the report composer for catalogue
// texts and by the support-message look-up.
#pragma once

namespace riroze::diag {

// True when both texts are well-formed formats with the same sequence of
// conversions, each written byte for byte alike ("%%" is text, not a
// conversion). A conversion is '%', flags from "-+ #0", a width (digits or
// '*'), a precision ('.' and digits or '*'), a length modifier (hh h l ll j z
// t L) and one of d i o u x X e E f F g G a A c s p. A text with %n, with a
// positional argument ("%1$d"), with a platform's own extension (I64, I32, I,
// the ' flag) or with a '%' that begins no complete conversion matches nothing.
bool same_conversions(const char* a, const char* b);

}  // namespace riroze::diag
