# add_compressed_archiver(fmt_NAME): the calling folder's sources, the shared compressed-stream
# sources of this folder, and the add-on's own copy of the tar class (every archivers/tar source
# but the tar add-on's factory). fmt_tar itself is never linked or loaded.
function(add_compressed_archiver target)
	file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
		${CMAKE_SOURCE_DIR}/archivers/compressed/*.cpp ${CMAKE_SOURCE_DIR}/archivers/tar/*.cpp)
	list(FILTER sources EXCLUDE REGEX "/archivers/tar/TarAddon\\.cpp$")
	add_archiver(${target} SOURCES ${sources}
		INCLUDES ${CMAKE_SOURCE_DIR}/archivers/compressed ${CMAKE_SOURCE_DIR}/archivers/tar)
endfunction()
