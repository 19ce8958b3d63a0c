// The system clipboard through SDL (needs the window's video subsystem).
#pragma once

#include <memory>

#include "platform/services/Clipboard.h"

std::unique_ptr<Clipboard> CreateSdlClipboard();
