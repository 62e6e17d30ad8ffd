qel_label(gl "GlDisplayOutput\\..*" "GlPrimitive\\..*" "GlModel\\..*" "GlClear\\..*" "ShadowCubeMarginGl\\..*" "GlMovie\\..*" "FogVolumeGl\\..*")
