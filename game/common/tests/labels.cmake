qel_label(net "RecordNodeHostsTest\\..*")
qel_label(process "RecordNodeHostsTest\\..*")
qel_label(gl "TextScreenGl\\..*" "TextScreenRecord\\..*")
qel_label(gl "ViewSubSceneGl\\..*")
