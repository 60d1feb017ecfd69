-- Fixture configuration of the installers that record a statistics library.
global_app_id = 163
global_version = "2.0.0.16"
