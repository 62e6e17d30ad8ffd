qel_label(gl "ShadowReceiveSourcesGl\\..*")
qel_label(gl "CompositeFoldGl\\..*")
qel_label(gl "ShadowReceiveSlotGl\\..*")
