qel_label(gl "GlCaps\\..*")
