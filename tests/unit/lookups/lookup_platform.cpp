// The host stand-in the lookup programs need beyond the shared fakes: a program name.
// check_parent_shell shares its file with stamp_own_name, which wants a program name.
extern const char program_name[] = "LOOKUPS";

