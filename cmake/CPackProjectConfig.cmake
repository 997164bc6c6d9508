# Read by cpack for each package it makes. Each Debian package's description starts with its own
# synopsis (CPACK_DEBIAN_<COMPONENT>_DESCRIPTION); without this the project's one-line summary
# would be put in front of it as a second synopsis.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
