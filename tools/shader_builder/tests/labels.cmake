qel_label(gl "ShadowReceiveSourcesGl\\..*")
