# Writes the configuration key file TARGET from SOURCE unless TARGET exists,
# readable and writable by its owner only.
if(NOT EXISTS "${TARGET}")
  get_filename_component(folder "${TARGET}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}" "${TARGET}.new")
  file(CHMOD "${TARGET}.new" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME "${TARGET}.new" "${TARGET}")
else()
  file(TOUCH_NOCREATE "${TARGET}")
endif()
