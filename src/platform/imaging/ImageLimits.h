#pragma once

// Shared by the picture readers of this folder: whether a size may be allocated.
bool IsAcceptableSize(int width, int height);
