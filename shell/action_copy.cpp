#include "shell/shadowmain.h"

// The Copy command: runs one copy job from the window's fields and boxes.
// The copy job fills this in.
void TForm1::Action_CopyExecute() {}
