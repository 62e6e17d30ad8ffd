qel_label(gl "ShadowReceiveSourcesGl\\..*")
qel_label(gl "CompositeFoldGl\\..*")
