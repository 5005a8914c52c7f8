#include "win32/picture.h"

HBITMAP LoadPicture(int resourceId) {
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0,
                                           0, LR_CREATEDIBSECTION));
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int size) {
    if (!picture) return;
    BITMAP info{};
    GetObjectW(picture, sizeof(info), &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    TransparentBlt(dc, x, y, size, size, source, 0, 0, info.bmWidth, info.bmHeight, kPictureTransparentColour);
    SelectObject(source, old);
    DeleteDC(source);
}
