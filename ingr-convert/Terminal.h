// What the tool needs to know of the terminal: whether standard error is one that can show
// a progress bar, so that a bar is drawn only where a person watches it.
#ifndef INGR_CONVERT_TERMINAL_H
#define INGR_CONVERT_TERMINAL_H

namespace ingrconvert {

bool StandardErrorIsTerminal();

}  // namespace ingrconvert

#endif
