// The two ways write_text can take besides the plain stream write.
#ifndef FRAME_OUTPUT_PATHS_H
#define FRAME_OUTPUT_PATHS_H

// Standard output one character at a time, with the MORE prompt every page.
void write_paged(const char* text);
// One far call per piece of the text, each piece assembled in the line buffer.
void write_to_callback(const char* text);

#endif
