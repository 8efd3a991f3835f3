/* The code of the small libraries that only carry (or lack) a version
 * resource for the version reader's tests. */
int version_fixture_unused(void);
int version_fixture_unused(void) { return 0; }
