/* The FreeType modules the browser build keeps, in place of FreeType's own
   list (freetype/config/ftmodule.h): the game's fonts are TrueType, so the
   drivers of other formats, the other renderers and PostScript's hinter
   would only make the module larger. tools/build-web puts this file where
   FreeType's build looks first. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
