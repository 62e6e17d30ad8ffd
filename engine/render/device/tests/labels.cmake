qel_label(gl "GlCaps\\..*")
qel_label(gl "GlExecutor\\..*")
