# Run by cpack after it made the packages: cpack gives a package that holds a shared library in
# /usr/lib postinst and postrm scripts calling ldconfig. Our packages register the library with
# dpkg's ldconfig trigger instead (debian/triggers), and a package with a postrm stays known to
# dpkg after `dpkg -r` (state "rc") until it is purged. So the scripts are taken out again.
foreach(deb ${CPACK_PACKAGE_FILES})
	set(tree ${deb}.tree)
	file(REMOVE_RECURSE ${tree})
	execute_process(COMMAND dpkg-deb -R ${deb} ${tree} RESULT_VARIABLE failed)
	if(failed)
		message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
	endif()
	file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
	execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b ${tree} ${deb}
		OUTPUT_QUIET RESULT_VARIABLE failed)
	if(failed)
		message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
	endif()
	file(REMOVE_RECURSE ${tree})
endforeach()
