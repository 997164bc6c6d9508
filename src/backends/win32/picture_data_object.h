#pragma once
// The data object a drag carries (OLE's IDataObject): the formats of one handing-on
// (handed_picture.h), each given out as a copy in global memory (TYMED_HGLOBAL), so that every
// reader owns and frees what it gets. It also keeps what is set into it (SetData, in global
// memory or a stream): the shell's drag image helper keeps the drag's image in the data object
// that way.

#include <vector>

// Windows' own headers after windows_api.h (through com_ptr.h), which tames their macros.
// clang-format off
#include "backends/win32/com_ptr.h"
#include "backends/win32/handed_picture.h"
#include <objidl.h>
// clang-format on

namespace plakaru::platform::win32 {

// Empty when a format's memory cannot be had.
ComPtr<IDataObject> MakePictureDataObject(const std::vector<HandedFormat>& formats);

}  // namespace plakaru::platform::win32
