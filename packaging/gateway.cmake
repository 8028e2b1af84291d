# The plant gateway in the package: the program, its man page, the commented sample configuration
# as the conffile /etc/zrv-gateway.conf, the systemd unit (installed, not enabled) and the postinst
# that makes its system user. Included by packaging/CMakeLists.txt before CPack.
install(TARGETS zrv-gateway RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/zrv-gateway.conf DESTINATION /etc)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/zrv-gateway.service DESTINATION lib/systemd/system)

add_custom_command(OUTPUT ${ZRV_MAN1}/zrv-gateway.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZRV_MAN1}
  COMMAND ${ZRV_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
          "--name=the starters of a plant on an MQTT broker, unattended"
          --include=${CMAKE_CURRENT_SOURCE_DIR}/man-see-also.h2m
          --output=${ZRV_MAN1}/zrv-gateway.1 $<TARGET_FILE:zrv-gateway>
  COMMAND gzip -9nf ${ZRV_MAN1}/zrv-gateway.1
  DEPENDS zrv-gateway man-see-also.h2m
  COMMENT "Writing the man page of zrv-gateway from its --help"
  VERBATIM)
add_custom_target(zrv-gateway-manual ALL DEPENDS ${ZRV_MAN1}/zrv-gateway.1.gz)
install(FILES ${ZRV_MAN1}/zrv-gateway.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The system user is made with adduser; the conffile is kept over upgrades.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", adduser")
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/gateway/postinst
     ${CMAKE_CURRENT_SOURCE_DIR}/gateway/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
