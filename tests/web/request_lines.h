#pragma once
// The fixed texts every request carries, written out byte for byte as the site expects them
// (independent of the program's own text table, so a wrong entry there shows up).

#include <string>

namespace plakaru::web::testing {

inline const std::string kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline const std::string kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
inline const std::string kLanguageLine = "Accept-Language: zh-cn\r\n";
inline const std::string kFormTypeLine = "Content-Type: application/x-www-form-urlencoded\r\n";

}  // namespace plakaru::web::testing
